module korvane/seedgen

go 1.19
