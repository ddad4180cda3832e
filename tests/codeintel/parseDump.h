#pragma once

// Text dumps of a parsed file, shared by kestrix-parse and the golden tests.

#include <string>

class TCodeFileContainer;
class TCodeCompletionScope;

namespace codeintel::dump {

const char *KindName(int kind);
const char *ScopeTypeName(int type);

// "FILE path", then one line per declaration in source order: KIND NAME
// LINE:COL, modifiers, parameters, parent and interfaces, type, the first
// line of the doc comment; members indented under their class.
std::string Declarations(const std::string &path, const TCodeFileContainer &file);
// The scope type at the caret and the names visible there.
std::string Scope(const TCodeCompletionScope &scope);

} // namespace codeintel::dump
