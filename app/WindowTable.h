#pragma once
// The program's windows in their creation order (filled in by the start-up unit).
