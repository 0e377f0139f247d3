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

// A boat on the WGS-84 Transverse Mercator of NVS_TM29_GEODESY: the receiver on COM7 at 115200,
// the sounder switched off, the heading taken from HDT, no forwarding to sensor points.
#define NVS_BOAT_ON_TM29                                                                                         \
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES               \
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\nBaud Rate      =9600\n" NVS_SERIAL_PORT_LINES \
    "[GYRO]\nGyro Enabled     =1\n" NVS_TM29_GEODESY "[SENSOR_FORWARD]\nEnabled=0\n"

// The vessel symbol with two range circles 10 m apart from 10 m, the bow arrow 100 m, the side
// lines 10 m.
#define NVS_VESSEL_TWO_CIRCLES                                                                    \
    "[VESSEL_SHAPE]\nNumber of circles=2\nRadious of first circle=10\nCirecle offset interval=10\n" \
    "Left right offset of arrow=10\nArrow length to bow=100\n"
