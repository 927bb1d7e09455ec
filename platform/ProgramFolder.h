#pragma once
#include <QString>
#include <functional>

// Where the program keeps its settings file and databases. The folder of the
// executable serves while the program may write there (the build folder, a copy in
// a home folder); an installed copy is never written: each user then gets a program
// folder of their own, laid out like the installed one.
namespace ProgramFolder {

// The file that the package puts beside the installed program. Its presence marks the
// folder as the package's, even for a user (root) whom the permissions would let write:
// an upgrade replaces the package's databases, so traces stored there would be lost.
inline constexpr char kPackageMark[] = "Velmar.pkg";

// Whether the program may write in a folder. The permissions bind no one as root, so
// a test of a read-only folder gives its own check.
using WritableCheck = std::function<bool(const QString &folder)>;
bool IsWritable(const QString &folder);

// Whether the folder is the package's (it holds kPackageMark).
bool isPackageFolder(const QString &folder);

// The folder of the executable when it can be written and is not the package's;
// otherwise `userFolder`, made if missing and given whatever it lacks of the installed
// folder. Throws std::runtime_error when `userFolder` cannot be made.
QString choose(const QString &executableFolder, const QString &userFolder, const WritableCheck &writable = IsWritable);

// The user's own program folder, ~/.local/share/Velmar (the application name must
// be set first).
QString userFolder();

// Copies the databases of Data/ and Save/ and the button pictures of `installed` into
// `target`, each only where `target` has no file of that name yet.
void fill(const QString &installed, const QString &target);

} // namespace ProgramFolder
