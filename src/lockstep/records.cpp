#include "lockstep/records.h"

#include <algorithm>
#include <string>

const dp_type_desc* dp_type_find(int id) {
    for (const dp_type_desc& d : dp_type_table) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

namespace {

// Descriptors of types outside the table are never made by the library; one made anyway gets
// a row of its own that lives as long as the program.
const dp_type_desc* make_desc(int id, std::string_view name, int kind) {
    if (const dp_type_desc* d = dp_type_find(id); d && d->name == name) return d;
    static std::vector<std::unique_ptr<dp_type_desc>> extra;
    static std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(name));
    extra.push_back(std::make_unique<dp_type_desc>(dp_type_desc{id, *names.back(), kind, -1}));
    return extra.back().get();
}

}  // namespace

const dp_type_desc* type_class_create(int id, std::string_view name) {
    return make_desc(id, name, dp_kind_class);
}

const dp_type_desc* type_enum_create(int id, std::string_view name) {
    return make_desc(id, name, dp_kind_enum);
}

dp_type_vector dp_type_vector__new(int n, double value) {
    return dp_type_vector(static_cast<size_t>(std::max(n, 0)), value);
}

std::shared_ptr<dp_net_platformadapter> dp_net_platformadapter_create() {
    return std::make_shared<dp_net_platformadapter>();
}
