#pragma once
// Whether SQLite takes its memory from our pool (SqliteMemory.cpp), which it does from before main; asking
// also keeps that file in the program.
bool SqliteMemoryInstalled();
