/*
 * Sets the file type when an expense data file is constructed.
 */
#include "datafiles/Autorendatei.h"
#include "foundation/Dateitypen.h"

namespace kiro {

TExpensedatei::TExpensedatei() { FDateiTyp = Datei_expense_xml; }

}  // namespace kiro
