// Pieces of the main settings file (Norvik.ini) that the program-level tests write before
// starting the program: string literals, so a test joins them into its own settings text.
#pragma once

// The line settings every serial section ("[GPS1 COMUNICATION SETTINGS]", "[SENSOR ...]")
// carries after its port and baud rate: 8N1, no logging, DTR and RTS on.
#define NVS_SERIAL_PORT_LINES                                                                     \
    "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"          \
    "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n" \
    "Enable RTS     =True\n"

// WGS-84 without a datum shift, Transverse Mercator about 29 E from 41 N with false origin
// 1000, 1000: a boat near 41 N 29 E works near grid (1000, 1000), with no grid convergence on
// the meridian it sails.
#define NVS_TM29_GEODESY                                                                                   \
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474805\nScale_PPM=0\n" \
    "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nCentral_Meridian=29\n"     \
    "Reference_Latitude=41\nScale_Factor=1\nFalse_Easting=1000\nFalse_Northing=1000\n"
