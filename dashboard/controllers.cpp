/*
 * Maps a command code to a newly made controller: 4000 to the page, 4001 to the update options. An
 * unknown code and a failed nothrow allocation both yield null, which RunCommand reports as
 * DASH_ERR_NO_MEMORY.
 */
#include "dashboard/controllers.h"

#include <new>

#include "dashboard/page_controller.h"
#include "dashboard/update_options.h"

namespace vd::dash {

std::unique_ptr<CommandController> MakeDashboardController(DashboardApp& app, LONG command) {
    switch (command) {
        case DASH_CMD_START: return std::unique_ptr<CommandController>(new (std::nothrow) DashboardPageController(app));
        case DASH_CMD_UPDATE: return std::unique_ptr<CommandController>(new (std::nothrow) UpdateOptionsController(app));
        default: return nullptr;
    }
}

}  // namespace vd::dash
