// The in-memory catalogue: every procedure of the procedure file, kept in
// ascending order of Code, equal codes in the order they were inserted.
// Codes compare as byte strings, never as numbers. Records go in and come out
// as copies.
#pragma once

#include <climits>
#include <cstddef>

#include "procedures/procedure_record.h"

namespace zor {

// The most records a list holds: positions and the count are ints. Past it, or
// when memory runs out first, an insertion is run-time error 203.
inline constexpr std::size_t kMaxProcedures = INT_MAX;

// Starts a new, empty list; any list built before is abandoned.
void InitProcedureList();
// A number that changes each time InitProcedureList starts a new list.
unsigned ProcedureListGeneration();
int ProcedureCount();
// Adds a copy of the record at its place in code order.
void InsertProcedure(const ProcedureRecord& record);
// The same for a record image as the procedure file holds it.
void InsertProcedureImage(const ProcedureImage& image);
// Makes room for this many more records, so that a load does not grow the list step by step.
void ReserveProcedures(std::size_t count);
// On a hit, replaces the record with the first element whose code equals the
// record's Code and returns true; on a miss, empties every field and returns false.
bool FindProcedureByCode(ProcedureRecord& record);
// Copies the n-th element (1-based) into the record and returns true; for a
// position outside 1..count returns false and leaves the record as it was.
bool GetProcedure(ProcedureRecord& record, int n);
// The n-th element's image, as SaveProcedureFile writes it; the same rule.
bool GetProcedureImage(ProcedureImage& image, int n);

// Lowers the most records a list holds (at most kMaxProcedures), so that the
// limit can be met with a small catalogue.
void SetProcedureLimit(std::size_t limit);

// Code order: bytes compared as unsigned over the common length, then the
// shorter code first.
bool CodeLess(std::string_view a, std::string_view b);

}  // namespace zor
