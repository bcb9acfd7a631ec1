/*
 * Registers the frontend's objects and wraps the start handler, which must already be set because
 * the wrapper saves it to call first.
 */
#include "frontend/install.h"

#include "frontend/credits.h"
#include "frontend/data_reset.h"
#include "frontend/library_handlers.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "frontend/splash.h"
#include "frontend/stats.h"

void frontend_install() {
    menu_objects_register();
    menu_pages_register();
    menu_handlers_install();
    splash_register();
    data_reset_register();
    stats_register();
    credits_register();
}
