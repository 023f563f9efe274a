// The readable source of the procedure file: one block of "Key: value" lines
// per procedure, blocks separated by blank lines, '#' lines are comments.
//
//   Codigo: 1050
//   Grupo: Bilhetagem e Tarifacao
//   Funcao: Iniciar ou parar a emissao de bilhetes
//   Nivel: 1
//   Descricao: Liga ou desliga a saida serial de bilhetagem
//   Passos: 1050*N#
//   Obs: N=1 inicia, N=0 para
//
// Keys: Codigo (required, four digits), Grupo, Funcao, Nivel, Descricao,
// Passos, Obs. A value is everything after the colon and one blank, kept as
// written (UTF-8 in the source, CP437 in the file; a NUL byte of the file is
// written as U+2400, the symbol for NUL).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/procedure_record.h"

namespace zor {

// The source key of each record field, in the order of the record's fields,
// and the field's maximum length.
struct SourceField {
    std::string_view key;
    std::size_t maxLength;
};
inline constexpr std::array<SourceField, 7> kSourceFields{{
    {"Grupo", 50}, {"Funcao", 50}, {"Codigo", 4}, {"Nivel", 3}, {"Descricao", 50}, {"Passos", 50}, {"Obs", 50}}};

// A procedure code as the catalogue has them: four decimal digits.
bool IsValidCode(std::string_view code);

struct SourceError {
    int line;
    std::string message;
};

// Parses the source; every problem (an unknown key, a repeated key, a
// missing or malformed code, a value longer than its field, a character code
// page 437 lacks, bytes that are not UTF-8) is reported with its line, never
// cut or replaced silently.
std::vector<ProcedureRecord> ParseCatalogueSource(std::string_view text, std::vector<SourceError>& errors);

// Writes records in the source format; parsing the result gives back the
// same record texts.
std::string FormatCatalogueSource(const std::vector<ProcedureRecord>& records);

}  // namespace zor
