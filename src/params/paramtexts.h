#pragma once

#include "base/language.h"
#include "parammanager.h"

// Operator-visible texts of the parameter store: {simplified Chinese, English, traditional
// Chinese, Japanese}.
namespace ParamTexts {

// State of the working PARAM.db at start-up (ParameterManager::loadReport)
extern const LangText RestoredFromCopy;  // %1 = file, %2 = problem, %3 = where it was moved
extern const LangText RestoredMissing;   // %1 = file (it was missing, nothing was moved)
extern const LangText DamagedNoCopy;     // %1 = file, %2 = problem
extern const LangText SerialFileReplaced;  // %1 = SN.db, %2 = where it was moved

// What was wrong with the file (the %2 above)
extern const LangText ProblemMissing;
extern const LangText ProblemNotRegular;
extern const LangText ProblemEmpty;
extern const LangText ProblemUnreadable;
extern const LangText ProblemCheckFailed;
extern const LangText ProblemNoTable;
extern const LangText ProblemNoColumns;
extern const LangText ProblemNoRows;

const LangText &problemText(ParamFileProblem problem);

// The message of a load report in language: the RestoredFromCopy or DamagedNoCopy text filled
// in, or an empty text for the other states.
QString message(const ParamLoadReport &report, int language);
// The line about SN.db when it was moved aside (empty otherwise).
QString serialFileMessage(const ParamLoadReport &report, int language);

} // namespace ParamTexts
