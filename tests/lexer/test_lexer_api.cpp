// Engine, options and highlighter behaviour seen from the callers.
#include "lexer/tools/lexDump.h"
#include "lexer/webLexHighlighter.h"

#include <gtest/gtest.h>

int main_placeholder();
TEST(LexerApi, Placeholder) {}
