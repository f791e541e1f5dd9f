# The master-data window.
target_sources(kvarta_maintenance PRIVATE
  torzsfm.h torzsfm.cpp
  browsepaging.h browsepaging.cpp
)
