#pragma once
#include <QByteArray>
#include <QString>

// Text written by the old Windows program or copied from a Windows machine: UTF-8
// when it is valid UTF-8, else code page 1251, in which the old program wrote its
// settings and Windows names its files.
QString DecodeUtf8Or1251(const QByteArray &bytes);
