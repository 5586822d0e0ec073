// A fresh temporary directory per test, made the current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Gives each test a fresh folder under /tmp as working directory and removes it afterwards.
// SetUp() stores its path in dir_, which the file helpers put before each name, so they need
// relative names and existing subfolders. A missing file reads as empty, just like one of length
// zero.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qvrshXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        ::chdir("/");
        // Write permission comes back first, since rm cannot empty a folder that lacks it.
        std::string cmd = "chmod -R u+w '" + dir_ + "' && rm -rf '" + dir_ + "'";
        std::system(cmd.c_str());
    }
    void write_file(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::ofstream f(dir_ + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write_sized(const std::string& name, size_t size)
    {
        write_file(name, std::vector<unsigned char>(size, 0));
    }
    std::vector<unsigned char> read_file(const std::string& name)
    {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
    std::string dir_;
};
