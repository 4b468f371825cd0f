/*
 * Gives a test its own directory under the system's temporary folder, with helpers to put files in
 * and look at them from outside the code under test.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// A fresh folder for one test, removed afterwards; path() ends with '/'.
class TempFolder {
public:
    TempFolder()
    {
        // Two random draws in the name keep tests running at the same time out of each other's
        // folders.
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("stridemark-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() { std::filesystem::remove_all(dir_); }
    std::string path() const { return dir_.string() + "/"; }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        // Binary mode keeps CR LF as written. A missing file reads as empty text; exists() tells
        // the two apart.
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string readPath(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

private:
    std::filesystem::path dir_;
};
