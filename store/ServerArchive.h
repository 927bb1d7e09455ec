#pragma once
#include "ServerPlace.h"

#include <QString>

// What a command of velmar-archive did, said in Russian.
struct ArchiveOutcome {
    bool ok = false;
    QString text;
    ServerRefusal refusal = ServerRefusal::None; // why the server refused the connection
};

// Makes the archive's tables and indexes; an archive already there is left alone.
// `grantTo`, when given, is the role that may then read and write the traces.
ArchiveOutcome InitArchive(const ServerPlace &place, const QString &grantTo);
// Whether the server's archive suits this program, and how many traces it holds.
// `password`: the one the user gave, else libpq's own.
ArchiveOutcome CheckArchive(const ServerPlace &place, const QString &password = QString());
// Copies the traces of a local trace database into the archive in one transaction,
// numbered after the archive's largest REC_ID; a trace already there (same type,
// date and samples) is skipped.
ArchiveOutcome ImportFile(const ServerPlace &place, const QString &file);
