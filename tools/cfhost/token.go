package main

import (
	"encoding/base64"
	"encoding/json"
	"errors"
	"strings"
)

// parseBearerToken checks that a token has the shape the host insists on, "bearer " followed by a
// JWT (three base64url parts, the first two JSON objects), and returns the JWT's claims.
func parseBearerToken(token string) (map[string]any, error) {
	if token == "" {
		return nil, errors.New("there is no access token: not logged in")
	}
	kind, jwt, ok := strings.Cut(token, " ")
	if !ok || !strings.EqualFold(kind, "bearer") {
		return nil, errors.New(`the access token is not of the form "bearer <JWT>"`)
	}
	parts := strings.Split(jwt, ".")
	if len(parts) != 3 {
		return nil, errors.New("the access token is not a JWT: it needs three parts separated by dots")
	}
	var claims map[string]any
	for i, name := range []string{"header", "claims", "signature"} {
		raw, err := base64.RawURLEncoding.DecodeString(strings.TrimRight(parts[i], "="))
		if err != nil {
			return nil, errors.New("the access token is not a JWT: its " + name + " is not base64url")
		}
		if i == 2 {
			break
		}
		var object map[string]any
		if err := json.Unmarshal(raw, &object); err != nil || object == nil {
			return nil, errors.New("the access token is not a JWT: its " + name + " is not a JSON object")
		}
		claims = object
	}
	return claims, nil
}

// tokenUserName is the user name the token was issued to, as the host reports it; "" when the token
// carries none.
func tokenUserName(token string) string {
	claims, err := parseBearerToken(token)
	if err != nil {
		return ""
	}
	name, _ := claims["user_name"].(string)
	return name
}
