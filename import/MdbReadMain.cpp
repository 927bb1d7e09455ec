// velmar-mdbread <file> [table...]: reads an Access file through libmdb and sends the
// program its tables as frames on the standard output (AccessFrames.h). It runs
// apart from the program so that libmdb crashing or looping on a damaged file
// takes down only this process.
#include "ChildProcess.h"
#include "MdbReading.h"

#include <QFile>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const int out = TakeStandardOutput();
    QFile sink;
    if (out < 0 || !sink.open(out, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return 3;
    QStringList tables;
    for (int i = 2; i < argc; ++i)
        tables << QFile::decodeName(argv[i]);
    bool written = true;
    ReadAccessFile(QFile::decodeName(argv[1]), tables, [&](const QByteArray &frame) {
        written = written && sink.write(frame) == frame.size();
    });
    return written && sink.flush() ? 0 : 4;
}
