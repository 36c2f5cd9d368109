module korvane.test/httporacle

go 1.19
