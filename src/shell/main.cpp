// zorhelp: the O&M manual of the ZOR 4870 exchange. It takes no arguments
// and reads its data files from the current directory.
#include "shell/program.h"

int main(int, char**) { return zor::ProgramMain(); }
