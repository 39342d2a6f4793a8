#pragma once

#include <QString>

namespace quillon {

class WorkspaceDatabase;

// The workspace's calculations on one object in one process case. Each
// writes its results through the object's class (type-checked) and answers
// a short account. They run inside the caller's transaction.

// Totals a stream's component flows COMPFLOW(i) into TOTALCOMPFLOW and
// writes each component's mole fraction MOLEFRAC(i) = COMPFLOW(i) / total.
QString SumComponents(WorkspaceDatabase& db, qint32 oid, qint32 caseOid);

// An equipment item's operating conditions from the results mapped onto it:
// the TEMP and PRES of every stream connected to a unit operation mapped
// onto it ("Uo Equipment Transfer"), and its own TEMP and PRES, give
// OPTEMPMIN/OPTEMPMAX (K), OPPRESMIN/OPPRESMAX (kPa), DESIGNTEMP =
// OPTEMPMAX + 28 K and DESIGNPRES = the larger of 1.1 x OPPRESMAX and
// OPPRESMAX + 170 kPa.
QString ConditionCurves(WorkspaceDatabase& db, qint32 oid, qint32 caseOid);

// Copies a stream's liquid-phase results LIQxxx (xxx not starting with a
// digit) to the first-liquid-phase attributes LIQ1xxx, component index kept.
QString CopyLiqToLiq1(WorkspaceDatabase& db, qint32 oid, qint32 caseOid);

}  // namespace quillon
