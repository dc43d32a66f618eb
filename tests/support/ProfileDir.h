#pragma once
// ProfileDir: a fresh profile directory for one test, removed afterwards, and the options of a quiet
// device that keeps its preferences, analytics and log there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/App.h"
#include "tests/support/QuietDevice.h"

namespace test {

struct ProfileDir {
    ProfileDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("pellandry-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ProfileDir() { std::filesystem::remove_all(path); }
    ProfileDir(const ProfileDir&) = delete;
    ProfileDir& operator=(const ProfileDir&) = delete;

    engine::AppOptions options() const {
        engine::AppOptions o = quietOptions();
        o.profileDirectory = path;
        return o;
    }
    std::vector<std::filesystem::path> filesStartingWith(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    }

    std::filesystem::path path;
};

}  // namespace test
