/*
 * Fills the engine's page table with the ten page functions, and unpacks the variant that the
 * scheme lookup returns into a plain count or name for the pages.
 */
#include "frontend/menu_pages.h"

#include <variant>

#include "input/scheme.h"

void menu_pages_register() {
    menu_page_register(page_lobby, scrMenuLobby);
    menu_page_register(page_main, scrMenuMain);
    menu_page_register(page_play, scrMenuPlay);
    menu_page_register(page_level, scrMenuLevel);
    menu_page_register(page_extras, scrMenuExtras);
    menu_page_register(page_options, scrMenuOptions);
    menu_page_register(page_host, scrMenuHost);
    menu_page_register(page_join, scrMenuJoin);
    menu_page_register(page_connecting, scrMenuConnecting);
    menu_page_register(page_error, scrMenuError);
}

// Index -1 asks for the count, which comes back as the double alternative; any other alternative
// reads as 0 schemes.
double menu_scheme_count() {
    const dp_scheme_find_result r = dp_scheme_find(-1, 0);
    const double* n = std::get_if<double>(&r);
    return n ? *n : 0;
}

std::string menu_scheme_name(double index) {
    const dp_scheme_find_result r = dp_scheme_find(index, 0);
    const std::string* s = std::get_if<std::string>(&r);
    return s ? *s : "?";
}
