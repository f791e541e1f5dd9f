INSERT INTO `t` VALUES ('it\'s', q'{a;b}', ?);
SELECT 1 /* note */ FROM X;
