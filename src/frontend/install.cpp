#include "frontend/install.h"

#include "frontend/library_handlers.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"

void frontend_install() {
    menu_objects_register();
    menu_pages_register();
    menu_handlers_install();
}
