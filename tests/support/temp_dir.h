// A fresh directory for one test's files, removed with everything in it afterwards.
#pragma once

#include <string>

#include "tests/support/png_fixture.h"

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// Makes the folder (its parent must exist), open to this user alone; false when it cannot.
bool MakeFolder(const std::string& path);
