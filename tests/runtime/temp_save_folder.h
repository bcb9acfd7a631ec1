// A fresh save folder for one test, removed afterwards, so tests running side by side never
// share a file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files.h"

class TempSaveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "firepit-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        rt::save_folder_set(folder_);
    }
    void TearDown() override {
        rt::file_write_fail_at(rt::file_fail_none);
        rt::save_folder_set("");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // The names in the folder, sorted, to check that no temporary file was left behind.
    std::string listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }
    std::string folder_;
};
