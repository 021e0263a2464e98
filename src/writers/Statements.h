// The INSERT texts of the ten row writers, one pure function per table.
//
// Each function returns the complete UTF-8 statement for one record: the table's fixed texts
// joined as they stand, integers in plain decimal (-1 bare), every text field between single
// quotes. A single quote inside a value is doubled so that the literal keeps the whole value;
// nothing else in a value is touched ('%' and '\' go in as they are). There is no length limit:
// the statement grows with the text. An unpaired surrogate in a field is written as U+FFFD.
//
// Special columns: works and fuel rows are written with their newSeq as SEQ, the five
// work-dependent tables with their newWorkSeq as WORK_SEQ; a car gets the entry's changeSeq as
// GROUP_SEQ and no DRIVER_SEQ; a driver gets no USE_FLAG; a location's BRAKE, FILE_STATUS and
// SECOND_DATA each go to the column of the same name.
//
// The functions read the record only; they throw nothing but std::bad_alloc.
#pragma once

#include <string>

#include "model/Records.h"

namespace dtg {

std::string groupStatement(const _tagGroupToAddDB& entry);
std::string driverStatement(const _tagDriverToAddDB& entry);
std::string carStatement(const _tagCarToAddDB& entry);
std::string workStatement(const _tagWorkFromDB& work);
std::string driveFileStatement(const _tagDrvFileFromDB& file);
std::string ecoLocationStatement(const _tagEcoLocationFromDB& location);
std::string eventStatement(const _tagEventFromDB& event);
std::string fuelStatement(const _tagFuelFromDB& fuel);
std::string logCorrectionStatement(const _tagLogCorrectFromDB& correction);
std::string locationStatement(const _tagLocationFromDB& location);

}  // namespace dtg
