#pragma once
// Puts the code libraries, snippets, templates and the new-document tree
// into the main window: the tool-panel pages "Code Libraries", "Code
// Snippets" and "Templates", and the start page's "New File" and
// "Templates" lists.

class IMainServices;
class TCommandRegistry;

namespace kx::library {
class TLibrary;
}

// The returned object lives as long as the main window.
kx::library::TLibrary *RegisterLibrary(TCommandRegistry &registry, IMainServices &services);
