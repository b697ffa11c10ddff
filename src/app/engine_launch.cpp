#include "app/engine_launch.h"

#include <utility>

#include "app/log_file.h"
#include "app/startup.h"
#include "engine/velmira.h"
#include "platform/message_box.h"

namespace velmira {

LaunchedEngine launchEngine(const LauncherOptions& options, IMessageBox& messageBox,
                            IInputDevice& device, ICursorControl* cursor, CLogFile& logFile,
                            IWindow& window, CAudioSystem* audio) {
    CVelmira::Services services;
    // Without --log, the log of debug output mode 1 (the console) goes to standard error, so
    // authors see their errors without knowing any launcher option.
    if (!options.log) logFile.open("-");
    services.logSink = [&logFile](std::string_view line) { logFile.write(line); };
    services.messageBox = &messageBox;
    services.inputDevice = &device;
    services.cursorControl = cursor;
    services.window = &window;
    services.audio = audio;
    LaunchedEngine launched;
    launched.engine = std::make_unique<CVelmira>(std::move(services));
    if (options.log) launched.engine->setLogLevelOverride(options.logLevel);
    if (launched.engine->start(false)) {
        messageBox.show("起動エラー", bootFailureText(), MessageIcon::Error);
        launched.bootFailed = true;
    }
    return launched;
}

}  // namespace velmira
