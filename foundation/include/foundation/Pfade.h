#pragma once
// The one place where a name taken from a data file, a script or an archive meets the file
// system. Such names keep their Windows form ("data\x\y.ls3"); both "\" and "/" separate.
#include <QString>
#include <QStringList>

#include <optional>

namespace kiro {

// How a name from a script and a value stored in a data file are compared, wherever they meet
// (the move, the delete, the walk, the index, the reference update, a name's lookup on disk):
// line breaks are dropped, as the reader drops them from a value; "/" stands for "\\"; and the
// letters a to z count alike in either case (ä and Ä stay different, as the product compares).
// NamensForm keeps the letters' case (what a value names exactly); NamensSchluessel folds it.
QString NamensForm(const QString& Name);
QString NamensSchluessel(const QString& Name);
inline bool NamenGleich(const QString& A, const QString& B) { return NamensSchluessel(A) == NamensSchluessel(B); }

// Splits a relative name into its components. Refuses (nullopt) an empty name, an absolute
// name, a drive letter or any ":", "." and ".." components, empty components, NUL and other
// control characters. One trailing separator (a folder entry) is allowed.
std::optional<QStringList> SichereKomponenten(const QString& Name);

// Basis (a native folder, "" or ending in "/") joined with the checked name, native form.
// nullopt when the name is refused.
std::optional<QString> SicherVerbinden(const QString& Basis, const QString& Name);

// As SicherVerbinden, but a name that does not exist as written finds what it names in
// another letter case (Windows names ignore case, compared as NamenGleich does). A name that
// names an entry exactly, every component as on disk, means that one. Exactness belongs to the
// whole way down: where a component not found as written fits two or more entries of its
// folder, and the way so far holds none exactly, the name is refused (nullopt), whatever the
// components after it do; Zwillinge (when given) then gets the paths of all it fits, sorted, so
// that the caller's line can name them. Components that do not exist keep the name's case.
std::optional<QString> SicherVerbindenOhneGrossKlein(const QString& Basis, const QString& Name,
                                                     QStringList* Zwillinge = nullptr);

// Every existing path below Basis that the name fits in any letter case (each one exactly as
// on disk, sorted); empty for a refused name or when nothing fits.
QStringList PassendeNamen(const QString& Basis, const QString& Name);

// The folder below the folder held open as Ordner that holds the last of Teile (checked
// components), reached one component at a time without following a symbolic link; Ordner
// itself for one component. With OhneGrossKlein the folders are found as SicherVerbindenOhne-
// GrossKlein finds them (a way that fits two and none exactly fails with ENOTUNIQ).
// The caller closes a result other than Ordner; -1 with errno set.
int ElternOeffnen(int Ordner, const QStringList& Teile, bool OhneGrossKlein = false);

// Opens the checked name below the folder held open as Ordner, one component at a time, as
// the unpack writes: no path handed to the system is longer than one name, so a file deeper
// than the longest path the system takes is reached, too. Nothing is followed through a
// symbolic link; the name is found as SicherVerbindenOhneGrossKlein finds it. Flags get
// O_NOFOLLOW and O_CLOEXEC added. -1 with errno set (EINVAL for a refused name, ENOTUNIQ for
// one that fits two entries and none exactly).
int SicherOeffnenOhneGrossKlein(int Ordner, const QString& Name, int Flags);

}  // namespace kiro
