# Two layers, high linking low; low's header reaches up into high.
set(layer_targets low high)
set(layer_files_low low/Low.cpp)
set(layer_reach_low )
set(layer_files_high high/High.cpp)
set(layer_reach_high low)
