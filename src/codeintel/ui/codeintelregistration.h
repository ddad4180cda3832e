#pragma once
// Code intelligence's commands, menu and toolbar places and its panel,
// declared in the command registry.

class IMainServices;
class TCodeIntelligenceView;
class TCommandRegistry;

// The main window's code manager is its child "WebLexCodeManager" (made
// here when it has none), and its view a child of the manager.
TCodeIntelligenceView *RegisterCodeIntelligence(TCommandRegistry &registry, IMainServices &services);
