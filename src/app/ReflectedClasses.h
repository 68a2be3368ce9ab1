#pragma once
// Registers the game's long-lived managers and scene roles for reach by name (util/Reflection.h). Once per
// process; later calls do nothing.
void RegisterReflectedClasses();
