#include "app/ui/subsystems.h"

#include "app/core/utilities.h"
#include "documents/documentcommands.h"
#include "documents/mainservices.h"
#include "insert/insertregistration.h"
#include "platform/commands/commandregistry.h"

// One line per subsystem, in the order of the layers; link its library in
// src/app/ui/CMakeLists.txt.
void RegisterSubsystems(TCommandRegistry &registry, IMainServices &services)
{
    RegisterDocumentCommands(registry, services, {CharsToHtmlEntities, HtmlEntitiesToChars});
    kx::RegisterInsertCommands(registry, services);
}
