#pragma once
// Benchmark inputs: files of a folder by extension, generated texts, and the
// split into lines the lexer takes.

#include <cstddef>
#include <string>
#include <vector>

namespace kxbench {

struct Corpus {
    std::vector<std::vector<std::u16string>> files;  // lines of each file
    size_t bytes = 0;                                 // UTF-8 size of the sources
    size_t lines = 0;
};

std::string ReadFile(const std::string& path);
// Files under `root` whose name ends in one of the extensions, sorted by path.
std::vector<std::string> FindFiles(const std::string& root, const std::vector<std::string>& extensions);
std::vector<std::u16string> SplitUtf8Lines(const std::string& bytes);
void AddText(Corpus& corpus, const std::string& bytes);
Corpus LoadCorpus(const std::vector<std::string>& paths);

// Deterministic generated sources of about `bytes` bytes.
std::string GeneratedCss(size_t bytes);
std::string GeneratedJs(size_t bytes);
std::string GeneratedHtml(size_t bytes);
// PHP lines of code, `lines` of them after an opening "<?php" line; without
// block comments a "/*" typed on top comments out everything below.
std::string GeneratedPhpLines(size_t lines, bool blockComments = true);

}  // namespace kxbench
