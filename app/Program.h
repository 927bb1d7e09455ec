#pragma once
#include "ProgramFiles.h"

// The whole program for one run: creates every window and the data module once,
// in their fixed order, and tears them down again. Takes the program folder, so a
// test can build the program in a scratch folder.
class Program
{
public:
    Program(const QString &programFolder, const QString &registryPath, const QString &installedFolder = QString());
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    const ProgramFiles &files() const { return m_files; }

private:
    ProgramFiles m_files;
};
