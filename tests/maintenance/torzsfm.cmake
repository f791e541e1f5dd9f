kvarta_add_test(tst_torzsfm SOURCES tst_torzsfm.cpp LIBS kvarta_maintenance LABELS maintenance)
