// The demonstration's fixed board configuration.
#ifndef DDSPULSE_DEMO_LOAD_CONFIGURATION_H
#define DDSPULSE_DEMO_LOAD_CONFIGURATION_H

// Loads a 100 MHz clock, two frequency registers, two registers in each phase
// bank and a three-instruction pulse program, then ends the load.
void demo_load_configuration();

#endif
