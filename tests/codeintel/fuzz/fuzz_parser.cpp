// libFuzzer target: any bytes, parsed plainly and for completion at a
// caret taken from the input, must end without a crash or hang and leave
// no item behind once the model is cleared.

#include "codeintel/codemodel.h"
#include "codeintel/codeparser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TCodeItemManager manager;
    static TCodeParser parser(manager);
    static TCodeFileContainer file(manager);
    static TCodeCompletionScope scope(manager);

    int caretLine = 1;
    int caretColumn = 1;
    if (size >= 2) {
        caretLine = 1 + data[0] % 64;
        caretColumn = 1 + data[1] % 64;
    }
    const TCodeSource source =
        TCodeSource::FromUtf8(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    parser.Parse(source.Lines, file);
    parser.ParseForCompletion(source.Lines, file, scope, caretColumn, caretLine);
    scope.Reset();
    file.Clear();
    if (manager.ItemCount() != 0)
        std::abort();
    return 0;
}
