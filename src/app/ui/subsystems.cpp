#include "app/ui/subsystems.h"

#include "app/core/utilities.h"
#include "codeintel/ui/codeintelregistration.h"
#include "documents/documentcommands.h"
#include "documents/mainservices.h"
#include "documents/search/searchcenter.h"
#include "ftp/ui/ftpcommands.h"
#include "insert/insertregistration.h"
#include "library/ui/registerlibrary.h"
#include "platform/commands/commandregistry.h"
#include "tools/ui/registertools.h"

// One line per subsystem, in the order of the layers; link its library in
// src/app/ui/CMakeLists.txt.
void RegisterSubsystems(TCommandRegistry &registry, IMainServices &services)
{
    RegisterDocumentCommands(registry, services, {CharsToHtmlEntities, HtmlEntitiesToChars});
    RegisterSearch(registry, services);
    RegisterCodeIntelligence(registry, services);
    kx::RegisterInsertCommands(registry, services);
    RegisterLibrary(registry, services);
    RegisterTools(registry, services);
    RegisterFtp(registry, services);
}
