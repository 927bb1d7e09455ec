#pragma once
#include <QString>
#include <memory>

class DataSourceRegistry;

// The whole program for one run: creates every window and the data module once,
// in their fixed order, and tears them down again. Takes the program folder, so a
// test can build the program in a scratch folder.
class Program
{
public:
    Program(const QString &programFolder, const QString &registryPath);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    QString folder() const { return m_folder; }
    // A file or folder of the program folder: file("Save/vlm40_data.mdb").
    QString file(const QString &relative) const;
    QString settingsFile() const { return file(QStringLiteral("Velmar.v40")); }
    DataSourceRegistry &registry() const { return *m_registry; }

private:
    QString m_folder;
    std::unique_ptr<DataSourceRegistry> m_registry;
};

// The single program of this run.
extern Program *TheProgram;
