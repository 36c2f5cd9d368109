package main

import (
	"errors"
	"fmt"
	"strconv"
	"strings"
)

// parseVersion reads MAJOR.MINOR.PATCH (a pre-release or build suffix on the patch is ignored).
func parseVersion(s string) ([3]uint64, error) {
	var v [3]uint64
	if s == "" {
		return v, errors.New("Version string empty")
	}
	parts := strings.SplitN(s, ".", 3)
	if len(parts) != 3 {
		return v, errors.New("No Major.Minor.Patch elements found")
	}
	names := []string{"major", "minor", "patch"}
	for i, p := range parts {
		if i == 2 {
			if cut := strings.IndexAny(p, "-+"); cut >= 0 {
				p = p[:cut]
			}
		}
		n, err := strconv.ParseUint(p, 10, 64)
		if err != nil {
			return v, fmt.Errorf("Invalid character(s) found in %s number %q", names[i], p)
		}
		v[i] = n
	}
	return v, nil
}

func versionLess(a, b [3]uint64) bool {
	for i := 0; i < 3; i++ {
		if a[i] != b[i] {
			return a[i] < b[i]
		}
	}
	return false
}
