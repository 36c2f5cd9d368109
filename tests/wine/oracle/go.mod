module korvane/tests/wine/oracle

go 1.19
