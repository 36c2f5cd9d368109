module korvane/cfhost

go 1.19
