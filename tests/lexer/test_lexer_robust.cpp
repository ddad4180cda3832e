#include "lexCheck.h"
#include <gtest/gtest.h>
TEST(LexerRobust, Placeholder) {}
