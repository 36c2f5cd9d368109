module korvane.test/jsonoracle

go 1.19
