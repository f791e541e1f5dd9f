# The master-data window.
target_sources(kvarta_maintenance PRIVATE
  torzsfm.h torzsfm.cpp
  torzssession.h torzssession.cpp
  busyrun.h busyrun.cpp
  browsepaging.h browsepaging.cpp
)
