#pragma once
// The two user lists the preferences edit, as files of the user data
// folder: "AutoCorrect.dat" (8-bit text in the code page, one item a line)
// and "autocomplete.xml" (a list file of items with a name and a result).

#include "platform/fileresult.h"
#include "settings/xmllists.h"
#include "documents/autocorrect.h"
#include "documents/codetemplates.h"

namespace kx {
class CodePage;
}

QString AutoCorrectFilePath(const QString &userFolder);
QString AutoCompleteFilePath(const QString &userFolder);

// A missing file is an empty list (Missing); empty lines are skipped.
kx::LoadResult<TAutoCorrectList> LoadAutoCorrectFile(const QString &userFolder, const kx::CodePage &codePage);
kx::SaveResult SaveAutoCorrectFile(const QString &userFolder, const TAutoCorrectList &items,
                                   const kx::CodePage &codePage);

// The rows of "autocomplete.xml" as the expander's templates, in order.
TCodeTemplateList CodeTemplatesOfRows(const kx::XmlRows &rows);
